/*
 * Keeps one replaceable factory each for the wall page and its bind table; create gives null as
 * long as no factory, or an empty one, is set.
 */
#include "Managers/TvWallPage.h"

namespace {

TvWallPage::Factory &pageFactory()
{
    // Built on first use, so a setFactory call during static initialisation already finds it.
    static TvWallPage::Factory factory;
    return factory;
}

TvWallBindTable::Factory &tableFactory()
{
    static TvWallBindTable::Factory factory;
    return factory;
}

} // namespace

TvWallPage::TvWallPage(QWidget *parent)
    : QWidget(parent)
{
}

TvWallPage::~TvWallPage() = default;

void TvWallPage::setFactory(Factory factory)
{
    pageFactory() = std::move(factory);
}

TvWallPage *TvWallPage::create(QWidget *parent)
{
    return pageFactory() ? pageFactory()(parent) : nullptr;
}

TvWallBindTable::~TvWallBindTable() = default;

void TvWallBindTable::setFactory(Factory factory)
{
    tableFactory() = std::move(factory);
}

TvWallBindTable *TvWallBindTable::create(QWidget *parent)
{
    return tableFactory() ? tableFactory()(parent) : nullptr;
}
