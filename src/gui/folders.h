#pragma once

// Where each file dialog starts: the folder of the last file chosen for the same role in this
// run. Kept in memory only; the program stores no settings.

#include <QFileInfo>
#include <QString>

#include <map>

namespace ostrevane::gui {

enum class FileRole { source, target, csv_import, csv_export, pdf_save };

class RecentFolders {
public:
    // Empty when nothing was chosen for the role yet: the dialog then starts where the toolkit
    // chooses.
    QString folder(FileRole role) const {
        const auto found = folders_.find(role);
        return found == folders_.end() ? QString() : found->second;
    }
    void chose(FileRole role, const QString& path) {
        if (!path.isEmpty()) folders_[role] = QFileInfo(path).absolutePath();
    }

private:
    std::map<FileRole, QString> folders_;
};

}  // namespace ostrevane::gui
