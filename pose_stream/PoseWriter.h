// Puts a pose into the simulator through the position datarefs.
#pragma once

#include "PoseDatagram.h"

// Pitch, roll and true heading in degrees, written in that order.
void SetOrientation(float theta, float phi, float psi);
// Latitude and longitude in degrees, elevation in metres above mean sea level. The geographic
// datarefs are written first, then the local coordinates converted from the same numbers: the
// simulator moves the aircraft through the local ones.
void SetPosition(double latitude, double longitude, double elevation);
// The pose of one datagram, orientation first: pitch to theta, roll to phi, heading to psi;
// then latitude, longitude and elevation.
void WritePose(const PoseValues& pose);
