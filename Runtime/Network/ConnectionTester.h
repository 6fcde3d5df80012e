#pragma once
// The NAT connection test against a tester service, on a peer of its own: mode 1 asks for the NAT
// type, another positive mode for a probe of the public port. The status is -1 while undetermined,
// then a result (2 public address, 3 port probe answered, 5 port restricted, 6 symmetric, 7 full
// cone, 8 address restricted) or -2 on any failure, the 61-second time-out included.
#include "Platform/RakNet/RakNetTypes.h"
#include "Platform/RakNet/RakPeer.h"

#include <cstdint>

class ConnectionTester
{
  public:
    // Seconds on a monotonic clock (the default: the steady clock).
    using Clock = double (*)();
    static constexpr double kTimeoutSeconds = 61.0;
    // The first byte of a port probe request (then the port, 32 bits big-endian) and its answer.
    static constexpr uint8_t kPortProbeRequest = 253;
    static constexpr uint8_t kPortProbeAnswer = 254;

    explicit ConnectionTester(const RakNet::SystemAddress& tester, Clock clock = nullptr);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Starts the peer and connects to the tester; the test itself starts once connected. False
    // (status -2) when the peer cannot start or connect.
    bool Begin(int32_t mode);
    // Sends the test's request (the peer is connected).
    void StartTest();
    // Handles the tester's packets; the status.
    int32_t Update();
    // The tester reached this peer's public port (the manager saw its connection).
    void SetStatus(int32_t status) { m_Status = status; }
    int32_t GetStatus() const { return m_Status; }
    int32_t GetMode() const { return m_Mode; }
    void ShutdownPeer();
    RakNet::RakPeer& GetPeer() { return *m_Peer; }
    const RakNet::SystemAddress& GetAddress() const { return m_Address; }

  private:
    void End(int32_t status);

    int32_t m_Status = -1;
    int32_t m_Mode = 0;
    RakNet::RakPeer* m_Peer;
    RakNet::NatPunchthroughClient m_NatPunchthrough;
    RakNet::NatTypeDetectionClient* m_NatTypeDetection;
    RakNet::SystemAddress m_Address;
    Clock m_Clock;
    double m_StartTime = 0.0;
};
