// Lumarix start-up: thread limits first, then the command line, the main window
// and its controller, then the event loop until the window is closed.
#include <cstdio>

#include <QApplication>
#include <QMainWindow>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "parallel/thread_limits.hpp"

namespace {

// --help and --version answer without a display.
int answer_without_window(const lumarix::StartFiles& start) {
    if (start.help) {
        std::fputs(qPrintable(lumarix::usage_text()), stdout);
    } else {
        std::puts("lumarix " LUMARIX_VERSION);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    lumarix::set_thread_limit_variables();
    // Our own workers are the only parallelism: OpenCV's pool would compete with
    // them, and aborts where the system refuses it threads.
    lumarix::keep_opencv_on_the_calling_thread();
    // The toolkit reads options even after "--": it is shown only those before it.
    const int end = lumarix::options_end(argc, argv);
    QStringList files_after_end;
    for (int i = end + 1; i < argc; ++i) files_after_end << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i < end; ++i) {
        const lumarix::StartFiles asked =
            lumarix::parse_command_line({QString::fromLocal8Bit(argv[i])});
        if (asked.help || asked.version) return answer_without_window(asked);
    }
    int toolkit_argc = end;
    if (end < argc) argv[end] = nullptr;  // its list ends there, as a program's does
    QApplication application(toolkit_argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();  // the toolkit has taken its own options out
    if (end < argc) arguments << QStringLiteral("--") << files_after_end;
    const lumarix::StartFiles start = lumarix::parse_command_line(arguments);
    if (!start.error.isEmpty()) {
        std::fprintf(stderr, "lumarix: %s\n%s", qPrintable(start.error),
                     qPrintable(lumarix::usage_text()));
        return 2;
    }
    lumarix::AppModel model;
    QMainWindow window;
    lumarix::App app(window, model);
    window.show();
    app.open_files(start.reference, start.target);
    return QApplication::exec();
}
