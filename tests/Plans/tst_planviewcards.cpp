// placeholder
#include <QtTest>
class PlanViewCardsTest : public QObject { Q_OBJECT };
QTEST_MAIN(PlanViewCardsTest)
#include "tst_planviewcards.moc"
