#pragma once

#include <QString>

// How a decoder is driven, told by a case-sensitive starts-with test of its model text: scene
// decoders ("VDU4470...") hold virtual screens with scenes and free windows under a master,
// split-mode decoders ("KV_VDU_5810...") are driven output by output. Other models are left
// alone.
enum class DecoderFamily { Scene, Split, Other };

DecoderFamily decoderFamilyOf(const QString &devstyle);
// The family of a registered decoder; Other for an id the registry does not know.
DecoderFamily decoderFamilyOfDevice(int deviceId);
