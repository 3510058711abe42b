#pragma once

// Number of descriptors open in this process; on Windows, the number of open sockets.
int CountOpenDescriptors();
