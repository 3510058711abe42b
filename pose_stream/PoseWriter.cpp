/*
 * Carries a pose into the simulator one dataref at a time, each value through the handle in its
 * own row of poseDataRefs, so those handles must be in place before the first write.
 */
#include "PoseWriter.h"

#include "PoseDataRefs.h"
#include "XplmApi.h"

void SetOrientation(float theta, float phi, float psi) {
    XPLMSetDataf(poseDataRefs[kThetaRow].handle, theta);
    XPLMSetDataf(poseDataRefs[kPhiRow].handle, phi);
    XPLMSetDataf(poseDataRefs[kPsiRow].handle, psi);
}

void SetPosition(double latitude, double longitude, double elevation) {
    XPLMSetDatad(poseDataRefs[kLatitudeRow].handle, latitude);
    XPLMSetDatad(poseDataRefs[kLongitudeRow].handle, longitude);
    XPLMSetDatad(poseDataRefs[kElevationRow].handle, elevation);
    // Converted fresh each time: the simulator may move the local frame's origin.
    double x = 0;
    double y = 0;
    double z = 0;
    XPLMWorldToLocal(latitude, longitude, elevation, &x, &y, &z);
    XPLMSetDatad(poseDataRefs[kLocalXRow].handle, x);
    XPLMSetDatad(poseDataRefs[kLocalYRow].handle, y);
    XPLMSetDatad(poseDataRefs[kLocalZRow].handle, z);
}

void WritePose(const PoseValues& pose) {
    // All three parameters are floats, so a swapped pair would still compile and put, say, roll
    // into theta.
    SetOrientation(pose.pitch, pose.roll, pose.heading);
    SetPosition(pose.latitude, pose.longitude, pose.elevation);
}
