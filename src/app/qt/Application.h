#pragma once
// What the program sets on its application object before the window is created.

#include "Form.h"

#include <QString>

class QApplication;

namespace kv {

// The application title: the taskbar text and the caption of both message boxes. The window's own caption
// differs ("Kelvatrope V4 data export").
inline const QString kApplicationTitle
    = QString::fromUtf8(form::ApplicationTitle.data(), static_cast<qsizetype>(form::ApplicationTitle.size()));

// Sets the title and the bed icon that the application and its window show. Call before creating TMain.
void setUpApplication(QApplication& application);

} // namespace kv
