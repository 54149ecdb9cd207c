#pragma once

// One person of the guest lists or the blacklist (`org` -1) with the face feature.
struct PersonDBInfo
{
    static constexpr int kMaxFeatureValues = 4096;

    // A fresh record: no id, no sex, no credential and no organisation chosen (-2).
    PersonDBInfo() { clear(); }
    // Back to the fresh values; the picture path stays as it was.
    void clear();

    int personId;
    char name[64];
    int sex;
    int org;
    int type;          // credential kind
    char certificate[64];
    char company[256];
    float feature[kMaxFeatureValues];
    char unstored[512]; // the note; the store keeps none
    char picturePath[256] = {};
};
