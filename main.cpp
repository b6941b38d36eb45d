// Lumarix start-up: thread limits first, then the main window and its
// controller, then the event loop until the window is closed.
#include <QApplication>
#include <QMainWindow>

#include "app/app.hpp"
#include "matching/thread_limits.hpp"

int main(int argc, char** argv) {
    lumarix::set_thread_limit_variables();
    QApplication application(argc, argv);
    QMainWindow window;
    lumarix::App app(window);
    window.show();
    return QApplication::exec();
}
