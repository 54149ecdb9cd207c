#include "WallWizardTest.h"
class T : public QObject { Q_OBJECT };
QTEST_MAIN(T)
#include "tst_wallconfig_cards.moc"
