// The soak's datagrams: valid poses in many spellings, malformed ones and ones longer than the
// receive buffer, mixed. Each is made again from its sequence number alone, so that a pose the
// plug-in applied can be traced to the datagram it came from.
#pragma once

#include <cstdint>
#include <string>

// The datagram with this sequence number, the same every time it is made. One with a pose has
// the sequence number as its elevation; the others have no pose at all.
void MakeDatagram(std::uint64_t sequence, std::string& text);
