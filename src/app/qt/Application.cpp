#include "Application.h"

#include <QApplication>
#include <QIcon>

namespace kv {

void setUpApplication(QApplication& application)
{
    // The application name, not the display name: Qt appends a display name to every window title, and
    // the window's title bar shows its own caption alone. The boxes read the title back through
    // QGuiApplication::applicationDisplayName(), which falls back to this name.
    QApplication::setApplicationName(kApplicationTitle);
    application.setWindowIcon(QIcon(QStringLiteral(":/pictures/bed.xpm")));
}

} // namespace kv
