#pragma once
// The start timecode a media file records, read with libavformat: a MOV or MP4 file's timecode
// track, the picture stream's or the file's own timecode (an MXF file's material package, a DV
// stream), else the first GOP header of MPEG-2 picture. MPEG-2 GOP headers of the first frames
// are checked to count on frame by frame.

#include "workstation/media/MediaProbe.h"

struct AVFormatContext;

namespace workstation::media {

TimecodeReading ReadStartTimecode(AVFormatContext& input, int videoIndex, FrameRate pictureRate);

}  // namespace workstation::media
