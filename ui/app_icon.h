// Icon 128: Korimba's own pictures, 16 and 32 pixels.
#pragma once

#include <QIcon>

namespace korimba::ui {

QIcon AppIcon();

}  // namespace korimba::ui
