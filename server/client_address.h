// Who the client is when the server stands behind reverse proxies. The TCP
// peer is the client unless it is one of the operator's trusted proxies
// (--trusted-proxy CIDR); then the client is the rightmost address in
// X-Forwarded-For that is not itself a trusted proxy. Hops to the left of
// that one were written by the client and prove nothing, so they are never
// believed: a client cannot pick its own rate-limit bucket.
//
// With no trusted proxy (the default) X-Forwarded-For is ignored entirely.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace records {

struct Cidr {
  boost::asio::ip::address network;
  unsigned prefix = 0;  // leading bits that must match
};

// "10.0.0.0/8", "fd00::/8", or a single address ("127.0.0.1", "::1").
Result<Cidr> parse_cidr(std::string_view text);

// IPv4-mapped IPv6 addresses (::ffff:a.b.c.d) as the IPv4 address they carry.
boost::asio::ip::address unmapped(const boost::asio::ip::address& address);

// The limits' name for a client: an IPv4 address itself, an IPv6 address
// as its network of `v6_prefix` leading bits ("2001:db8:1:2::/64"), since one
// subscriber is usually handed a whole /64. Text that is not an address
// (such as "-") stays as it is.
inline constexpr unsigned kDefaultIpv6LimitPrefix = 64;
std::string client_group(std::string_view address, unsigned v6_prefix);

class TrustedProxies {
 public:
  TrustedProxies() = default;
  explicit TrustedProxies(std::vector<Cidr> ranges) : ranges_(std::move(ranges)) {}

  bool empty() const { return ranges_.empty(); }
  bool trusts(const boost::asio::ip::address& address) const;

  // The client's address in its canonical text form. `forwarded_for` is
  // every X-Forwarded-For value of the request joined by commas, in order;
  // it is read only when `peer` is trusted. An entry that is not an address
  // ends the walk: the hop to its right (which is trusted) is the answer.
  std::string client(const boost::asio::ip::address& peer, std::string_view forwarded_for) const;

 private:
  std::vector<Cidr> ranges_;
};

}  // namespace records
