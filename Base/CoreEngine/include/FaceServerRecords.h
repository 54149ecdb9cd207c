#pragma once

// Fixed-size records of the face-server operations. The engine allocates them and the
// transport fills them; texts are NUL-terminated and cut to their field less one byte. None
// holds a pointer, so the layout is the same in every build.

#include <cstddef>
#include <cstdint>
#include <cstring>

// One analysis device (a camera the face server analyses).
struct FaceServer_Device
{
    char device_id[64];
    char dev_name[64];
    char address[256];
    int32_t port;
    int32_t channel_no;
    int32_t stream;
    char username[64];
    char password[64];
    int32_t protocol; // 1 "tq", 6 "onvif"
    char mac[64];
    char remark[64];
    char reserved[64];
};

// One user account of the face server.
struct FaceServer_User
{
    char reserved[64]; // the caller's; never written by the transport
    char nickname[64];
    char role[64];
    char add_time[64]; // "yyyy-MM-dd HH:mm:ss"
    int32_t resources_num;
};

// One face library.
struct FaceServer_Groups
{
    char group_id[64];
    char group_name[64];
    char tag[64];
    int32_t open; // 1 open, 0 closed
    int32_t person_num;
    int32_t threshold;
    char add_time[64];
};

// One person enrolled in a face library.
struct FaceServer_Person
{
    char person_id[64];
    char person_name[64];
    char gender[16];
    int32_t age;
    int32_t race;
    char birthday[64];
    char id_card[64];
    char address[256];
    char tag[64];
    char remark[64];
    char reserved[192];
    char add_time[64];
};

// One registered face picture.
struct FaceServer_Face
{
    char face_id[64];
    char image_id[64];
    int32_t position_x;
    int32_t position_y;
    int32_t position_w;
    int32_t position_h;
    char add_time[64];
    char person_id[64];
    char url[256];
};

// One face hit.
struct FaceTargetInfo
{
    char szTargetId[64];
    int32_t nRate;
    char szName[64];
    int32_t nAge;
    char szGender[16];
    char szBirthday[64];
    char szLicence[32];
    char szAddress[256];
    char szGroupName[64];
    char szTargetPath[512];
};

// One compare-log entry; the bytes the transport does not write belong to the caller.
struct QueryAlamrResult
{
    char device_id[64];
    char reserved1[4];
    int32_t alarm_kind;         // 202
    int64_t compare_time;       // seconds since 1970 (UTC)
    char compare_time_text[64]; // "yyyy-MM-dd hh:mm:ss", local time
    char reserved2[236];
    int32_t target_count;
    FaceTargetInfo targets[5];
    char capture_path[512];
    char reserved3[216];

    // The 0-based channel of the device, which the engine keeps in `reserved1`.
    int32_t channel() const
    {
        int32_t value;
        std::memcpy(&value, reserved1, sizeof value);
        return value;
    }
};

static_assert(sizeof(FaceServer_Device) == 720, "FaceServer_Device layout");
static_assert(offsetof(FaceServer_Device, port) == 384, "FaceServer_Device layout");
static_assert(offsetof(FaceServer_Device, username) == 396, "FaceServer_Device layout");
static_assert(offsetof(FaceServer_Device, protocol) == 524, "FaceServer_Device layout");
static_assert(offsetof(FaceServer_Device, mac) == 528, "FaceServer_Device layout");
static_assert(offsetof(FaceServer_Device, reserved) == 656, "FaceServer_Device layout");

static_assert(sizeof(FaceServer_User) == 260, "FaceServer_User layout");
static_assert(offsetof(FaceServer_User, add_time) == 192, "FaceServer_User layout");
static_assert(offsetof(FaceServer_User, resources_num) == 256, "FaceServer_User layout");

static_assert(sizeof(FaceServer_Groups) == 268, "FaceServer_Groups layout");
static_assert(offsetof(FaceServer_Groups, open) == 192, "FaceServer_Groups layout");
static_assert(offsetof(FaceServer_Groups, add_time) == 204, "FaceServer_Groups layout");

static_assert(sizeof(FaceServer_Person) == 920, "FaceServer_Person layout");
static_assert(offsetof(FaceServer_Person, age) == 144, "FaceServer_Person layout");
static_assert(offsetof(FaceServer_Person, birthday) == 152, "FaceServer_Person layout");
static_assert(offsetof(FaceServer_Person, address) == 280, "FaceServer_Person layout");
static_assert(offsetof(FaceServer_Person, remark) == 600, "FaceServer_Person layout");
static_assert(offsetof(FaceServer_Person, add_time) == 856, "FaceServer_Person layout");

static_assert(sizeof(FaceServer_Face) == 528, "FaceServer_Face layout");
static_assert(offsetof(FaceServer_Face, position_x) == 128, "FaceServer_Face layout");
static_assert(offsetof(FaceServer_Face, add_time) == 144, "FaceServer_Face layout");
static_assert(offsetof(FaceServer_Face, person_id) == 208, "FaceServer_Face layout");
static_assert(offsetof(FaceServer_Face, url) == 272, "FaceServer_Face layout");

static_assert(sizeof(FaceTargetInfo) == 1080, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, nRate) == 64, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, nAge) == 132, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, szLicence) == 216, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, szAddress) == 248, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, szGroupName) == 504, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, szTargetPath) == 568, "FaceTargetInfo layout");

static_assert(sizeof(QueryAlamrResult) == 6512, "QueryAlamrResult layout");
static_assert(offsetof(QueryAlamrResult, alarm_kind) == 68, "QueryAlamrResult layout");
static_assert(offsetof(QueryAlamrResult, compare_time) == 72, "QueryAlamrResult layout");
static_assert(offsetof(QueryAlamrResult, compare_time_text) == 80, "QueryAlamrResult layout");
static_assert(offsetof(QueryAlamrResult, target_count) == 380, "QueryAlamrResult layout");
static_assert(offsetof(QueryAlamrResult, targets) == 384, "QueryAlamrResult layout");
static_assert(offsetof(QueryAlamrResult, capture_path) == 5784, "QueryAlamrResult layout");
