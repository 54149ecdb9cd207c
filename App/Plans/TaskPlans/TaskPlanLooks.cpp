/*
 * Returns one constant style sheet for combo boxes, which names the normal and the hovered arrow
 * picture by resource path.
 */
#include "TaskPlanLooks.h"

namespace taskplanlooks {

QString comboStyle()
{
    return QStringLiteral(
        "QComboBox{ border:1px solid #dce4eb;border-radius:1px;background-color:#ffffff; }"
        "QComboBox::drop-down{ border:none; }"
        "QComboBox::down-arrow{ image:url(:/realCtrlBar/down_arrow1); }"
        "QComboBox::down-arrow:hover{ image:url(:/realCtrlBar/down_arrow_hover1); }");
}

} // namespace taskplanlooks
