#pragma once

// The main window. Its close request goes to a handler instead of closing it: the window
// closes only once the handler has agreed (App::close decides whether work can stop first).

#include <QWidget>

#include <QStringList>

#include <functional>

namespace ostrevane::gui {

class MainWindow : public QWidget {
public:
    MainWindow();

    // Called for every close request the window did not start itself.
    void on_close_request(std::function<void()> handler) { close_request_ = std::move(handler); }
    // Called with the local paths of files dropped on the window and the widget under them.
    void on_drop(std::function<void(const QStringList&, QWidget*)> handler) { drop_ = std::move(handler); }
    // Closes the window for good and deletes it once control is back in the event loop.
    void destroy_window();
    bool destroying() const { return destroying_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::function<void()> close_request_;
    std::function<void(const QStringList&, QWidget*)> drop_;
    bool destroying_ = false;
};

}  // namespace ostrevane::gui
