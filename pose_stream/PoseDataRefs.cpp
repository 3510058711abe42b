/*
 * Pairs each dataref name with the handle the host gives for it.
 */
#include "PoseDataRefs.h"

// Rows are found by position, so their order must match PoseDataRefRow: kThetaRow is 3, and index
// 3 holds theta.
PoseDataRef poseDataRefs[kPoseDataRefCount] = {
    {"sim/flightmodel/position/local_x", nullptr},
    {"sim/flightmodel/position/local_y", nullptr},
    {"sim/flightmodel/position/local_z", nullptr},
    {"sim/flightmodel/position/theta", nullptr},
    {"sim/flightmodel/position/phi", nullptr},
    {"sim/flightmodel/position/psi", nullptr},
    {"sim/flightmodel/position/latitude", nullptr},
    {"sim/flightmodel/position/longitude", nullptr},
    {"sim/flightmodel/position/elevation", nullptr},
};

void LookUpPoseDataRefs() {
    for (PoseDataRef& row : poseDataRefs) {
        // An unknown name gives a null handle and doesn't stop the loop.
        row.handle = XPLMFindDataRef(row.name);
    }
}
