// A small dump for route selection and sanitizing: updates of two peers at
// two times, with IPv4 NLRI and IPv6 MP_REACH_NLRI in one message, a
// withdrawal and a state change, then a RIB of three peers over IPv4 and
// IPv6; paths with a loop, private, reserved and AS_TRANS ASNs. Beside it
// the text bgpdump -m prints for it, and the lines that each choice of
// options gives, from the dump and from its text alike.
#ifndef SELECT_SAMPLE_H
#define SELECT_SAMPLE_H

#include <string>
#include <vector>

#include "mrt_sample.h"

namespace selection {

using namespace mrt;
using sample::path;

// REC with its timestamp set to T.
inline Bytes at(std::uint32_t t, Bytes rec)
{
    for (int i = 0; i != 4; ++i)
        rec[i] = char(t >> (24 - 8 * i));
    return rec;
}

inline Bytes dump()
{
    const Bytes v4two = prefix(8, v4(10, 0)) + prefix(16, v4(10, 1));
    Bytes b = at(1000, bgp4mpRecord(messageAS4,
                                    bgpMessage(2, update({}, attributes(path({196615, 6939, 64512, 1}), 4,
                                                                        mpReach(2, 1, prefix(32, v6(0x2001, 0xdb8)))),
                                                         v4two))));
    b += at(1500, stateChangeRecord());
    b += at(2000, bgp4mpRecord(message, bgpMessage(2, update({}, attributes(path({3356, 1299, 1299, 3356, 7}), 2),
                                                             prefix(8, v4(11, 0))))));
    b += at(2000, bgp4mpRecord(message, bgpMessage(2, update(prefix(8, v4(12, 0)), {}, {}))));
    b += at(3000, peerIndex({{0, 3356}, {0, 174}, {3, 196615}}));
    b += at(3000, rib(ribIPv4, 0, 8, v4(10, 0),
                      {{0, attributes(path({3356, 1299, 2914, 65001}), 4)}, {1, attributes(path({174, 23456, 1299}), 4)}}));
    b += at(3000, rib(ribIPv6, 1, 32, v6(0x2001, 0xdb8), {{2, attributes(path({196615, 6939, 0, 5}), 4)}}));
    return b;
}

// What bgpdump -m prints for dump().
inline std::string text()
{
    return "BGP4MP|1000|A|192.0.2.1|196615|10.0.0.0/8|196615 6939 64512 1|IGP|192.0.2.9|0|0||NAG||\n"
           "BGP4MP|1000|A|192.0.2.1|196615|10.1.0.0/16|196615 6939 64512 1|IGP|192.0.2.9|0|0||NAG||\n"
           "BGP4MP|1000|A|192.0.2.1|196615|2001:db8::/32|196615 6939 64512 1|IGP|2001:db8::|0|0||NAG||\n"
           "BGP4MP|1500|STATE|192.0.2.1|3356|3|6\n"
           "BGP4MP|2000|A|192.0.2.1|3356|11.0.0.0/8|3356 1299 1299 3356 7|IGP|192.0.2.9|0|0||NAG||\n"
           "BGP4MP|2000|W|192.0.2.1|3356|12.0.0.0/8\n"
           "TABLE_DUMP2|3000|B|192.0.2.1|3356|10.0.0.0/8|3356 1299 2914 65001|IGP|192.0.2.9|0|0||NAG||\n"
           "TABLE_DUMP2|3000|B|192.0.2.2|174|10.0.0.0/8|174 23456 1299|IGP|192.0.2.9|0|0||NAG||\n"
           "TABLE_DUMP2|3000|B|2001:db8::|196615|2001:db8::/32|196615 6939 0 5|IGP|192.0.2.9|0|0||NAG||\n";
}

struct Case {
    std::vector<std::string> options;
    std::string paths;
};

inline std::vector<Case> cases()
{
    const std::string r1 = "196615 6939 64512 1\n", r2 = "3356 1299 3356 7\n", rib4 = "3356 1299 2914 65001\n174 23456 1299\n",
                      rib6 = "196615 6939 0 5\n";
    return {
        {{"-4"}, r1 + r1 + r2 + rib4},
        {{"-6"}, r1 + rib6},
        {{"--peer-as=3356"}, r2 + "3356 1299 2914 65001\n"},
        {{"--peer-as=3356", "--peer-as=174"}, r2 + rib4},
        {{"--peer-as=174,3356"}, r2 + rib4},
        {{"--not-peer-as=3356,196615"}, "174 23456 1299\n"},
        // Sessions by address: AS 196615 speaks from 192.0.2.1 and from
        // 2001:db8::, AS 3356 from 192.0.2.1 too, AS 174 from 192.0.2.2.
        {{"--peer-ip=192.0.2.2"}, "174 23456 1299\n"},
        {{"--peer-ip=2001:0db8:0:0::0"}, rib6},
        {{"--peer-ip=192.0.2.1"}, r1 + r1 + r1 + r2 + "3356 1299 2914 65001\n"},
        {{"--peer-ip=192.0.2.1", "--peer-as=196615"}, r1 + r1 + r1},
        {{"--peer-ip=192.0.2.2,2001:db8::"}, "174 23456 1299\n" + rib6},
        {{"--not-peer-ip=192.0.2.1,2001:db8::"}, "174 23456 1299\n"},
        {{"--peer-ip=192.0.2.3"}, ""},
        {{"--since=2000"}, r2 + rib4 + rib6},
        {{"--until=2000"}, r1 + r1 + r1}, // a record at the end of the window is left out
        {{"--since=1000", "--until=1001"}, r1 + r1 + r1},
        {{"--since=1970-01-01T00:33:20Z"}, r2 + rib4 + rib6},
        {{"--until=1970-01-01"}, ""},
        {{"-6", "--peer-as=3356"}, ""},
        {{"-4", "--sanitize"}, "196615 6939\n196615 6939\n\n3356 1299 2914\n174\n"},
        {{"-6", "--since=3000", "--sanitize"}, "196615 6939\n"},
    };
}

} // namespace selection

#endif
