/*
 * Creates the Qt application, names it and returns the result of app::Run as exit code.
 */
#include <QApplication>

#include "app/startup.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("luxbench"));
    QApplication::setApplicationVersion(QStringLiteral(LUXBENCH_VERSION));
    return app::Run(QApplication::arguments());
}
