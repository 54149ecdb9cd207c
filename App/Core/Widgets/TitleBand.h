#pragma once

#include <QString>

class QPainter;
class QRect;

// What the floating pages with a title bar of their own share: the band under the title and
// the pictures of the Max and Return buttons, after the current skin.
namespace TitleBand {

// With the built-in skin, the top `height` rows in the theme colour; with another skin, the
// skin picture over the whole window.
void paint(QPainter &painter, const QRect &window, int height);
// The Max button's picture while maximised (restore) or not, and the Return button's.
QString maxPicture(bool maximised, bool defaultSkin);
QString returnPicture(bool defaultSkin);
bool isDefaultSkin();

} // namespace TitleBand
