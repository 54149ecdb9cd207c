#pragma once

// One person of the guest lists or the blacklist (`org` -1) with the face feature.
struct PersonDBInfo
{
    static constexpr int kMaxFeatureValues = 4096;

    int personId = 0;
    char name[64] = {};
    int sex = 0;
    int org = 0;
    int type = 0;          // credential kind
    char certificate[64] = {};
    char company[256] = {};
    float feature[kMaxFeatureValues] = {};
    char unstored[512] = {};
    char picturePath[256] = {};
};
