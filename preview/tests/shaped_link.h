#pragma once

#include <string>

// Two private network namespaces joined by a link shaped like a weak
// wireless one (a token bucket from tc on the server's side of a veth pair),
// for talking to the preview server as a phone far from the access point
// would. The calling thread chooses the side its new sockets live on; the
// namespaces go when the last socket in them is closed.
namespace qv::test {

class ShapedLink {
public:
    static constexpr const char* kServerAddress = "10.58.0.1";

    // `rate` as tc spells it ("64kbit"): the speed of what the server sends.
    // `sendBufferBytes` caps every TCP socket's send buffer on the server's
    // side, so that how much the server can queue at once does not depend on
    // the kernel's defaults. The thread is left on the server's side.
    ShapedLink(const char* rate, int sendBufferBytes);
    // Takes the thread back to the namespace it came from.
    ~ShapedLink();
    ShapedLink(const ShapedLink&) = delete;
    ShapedLink& operator=(const ShapedLink&) = delete;

    // False when no namespace can be made here (no CAP_SYS_ADMIN): the
    // tests skip then, with `Problem()` as the reason.
    bool Possible() const { return mPossible; }
    // Empty once the link is set up; otherwise what failed.
    const std::string& Problem() const { return mProblem; }

    // New sockets of the calling thread are made on the client's side.
    void EnterClientSide();

private:
    int mHome = -1;    // the namespace the thread came from
    int mServer = -1;  // the two ends of the link
    int mClient = -1;
    bool mPossible = false;
    std::string mProblem;
};

} // namespace qv::test
