#pragma once

// Number of descriptors open in this process.
int CountOpenDescriptors();
