#pragma once
// What the window's Qt tests share: the application as the program sets it up, checked once per test
// program, and the box watcher.

#include "Application.h"
#include "BoxWatcher.h"

#include <QApplication>
#include <QIcon>

namespace kv::test {

inline const QString kTitle = QStringLiteral("Kelvatrope Convert Data V4 to V5");

// Sets up the test program's application as the program does, and tells whether it then carries the
// title and the 32 x 32 bed icon.
inline bool setUpTestApplication()
{
    setUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    return QGuiApplication::applicationDisplayName() == kTitle && !QApplication::windowIcon().isNull()
        && QApplication::windowIcon().availableSizes() == QList<QSize> { QSize(32, 32) };
}

} // namespace kv::test
