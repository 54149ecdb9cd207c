#pragma once

#include <QString>

// The looks the task page and its copy dialog share.
namespace taskplanlooks {

// Combo boxes: a thin #dce4eb border and the program's drop-down arrow.
QString comboStyle();

} // namespace taskplanlooks
