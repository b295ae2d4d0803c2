#include "worker/stage_name.h"

#include <QUuid>

#include <string>

namespace ostrevane::worker {

std::filesystem::path stage_path(const std::filesystem::path& destination, std::string_view extension) {
    const std::string digits = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    std::string name = STAGE_PREFIX + digits + std::string(extension);
    return std::filesystem::absolute(destination).parent_path() / name;
}

}  // namespace ostrevane::worker
