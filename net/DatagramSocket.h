#pragma once

#include <cstdint>
#include <string>

#include "PeerSocket.h"

// A UDP socket. Every constructor ends with broadcast enabled; a constructor whose bind fails
// closes the new descriptor before the exception leaves.
class DatagramSocket : public PeerSocket {
  public:
    DatagramSocket();
    explicit DatagramSocket(std::uint16_t port);
    DatagramSocket(const std::string& address, std::uint16_t port);

    // Failures are ignored.
    void enableBroadcast() noexcept;

    // Dissolves the default peer set by connectTo.
    void dropPeer();

    // Throws unless the whole datagram went out.
    void sendDatagram(const void* buffer, int length, const std::string& address,
                      std::uint16_t port);
    // The same to an address made once with makeIpv4Address, for a sender that sends to one
    // place again and again: nothing is looked up for each datagram.
    void sendDatagram(const void* buffer, int length, const Ipv4AddressRecord& destination);

    // Waits for one datagram and takes at most length bytes of it. sourceAddress is replaced by
    // the sender's dotted address.
    int receiveDatagram(void* buffer, int length, std::string& sourceAddress,
                        std::uint16_t& sourcePort);

    // Waits for one datagram and takes at most length bytes of it, whoever sent it. Asks the
    // platform for no sender address, so nothing is formatted for a caller that needs none.
    int receiveDatagram(void* buffer, int length);

    void setMulticastHops(std::uint8_t ttl);

    // The group is dotted IPv4 text; the any-interface address picks the interface.
    void joinMulticast(const std::string& group);
    void leaveMulticast(const std::string& group);
};
