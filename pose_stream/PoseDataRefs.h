// The position datarefs the pose is written to, looked up once when the plug-in starts.
#pragma once

#include "XplmApi.h"

inline constexpr int kDataRefNameSize = 255;

struct PoseDataRef {
    char name[kDataRefNameSize];
    DataRefHandle handle;
};

// Rows of poseDataRefs, in the order they are looked up.
enum PoseDataRefRow : int {
    kLocalXRow,
    kLocalYRow,
    kLocalZRow,
    kThetaRow,
    kPhiRow,
    kPsiRow,
    kLatitudeRow,
    kLongitudeRow,
    kElevationRow,
    kPoseDataRefCount
};

extern PoseDataRef poseDataRefs[kPoseDataRefCount];

// Stores the host's handle for each row, in table order.
void LookUpPoseDataRefs();
