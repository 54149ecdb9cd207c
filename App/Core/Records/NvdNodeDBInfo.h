#pragma once

#include <QString>

// One node of a network video decoder. The record holds devtype before mac; the table holds
// them the other way round.
struct NvdNodeDBInfo
{
    int id = 0;
    QString name;
    QString ip;
    int port = 0;
    int webport = 0;
    int master = 0; // device id of the registered decoder the node belongs to
    int parent = 0;
    QString nodeid;
    QString devtype;
    QString mac;
    QString user;
    QString pass; // kept as entered: the node is logged in to with it
    QString mark;
};
