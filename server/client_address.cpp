// Trusted proxies and X-Forwarded-For; see client_address.h.
#include "client_address.h"

#include <array>
#include <charconv>

namespace records {
namespace {

namespace ip = boost::asio::ip;

// The result is a view into s, and may be empty, which parse_address then refuses.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An address as a proxy writes it: plain, or IPv6 in brackets.
bool parse_address(std::string_view text, ip::address& out) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
    text = text.substr(1, text.size() - 2);
  if (text.empty() || text.size() > 64) return false;
  boost::system::error_code ec;
  out = unmapped(ip::make_address(std::string(text), ec));
  return !ec;
}

template <std::size_t N>
bool prefix_matches(const std::array<unsigned char, N>& a, const std::array<unsigned char, N>& b,
                    unsigned prefix) {
  for (std::size_t i = 0; i < N && prefix > 0; ++i, prefix = prefix >= 8 ? prefix - 8 : 0) {
    unsigned bits = prefix >= 8 ? 8 : prefix;
    unsigned mask = (0xFFu << (8 - bits)) & 0xFFu;
    if ((a[i] & mask) != (b[i] & mask)) return false;
  }
  return true;
}

}  // namespace

ip::address unmapped(const ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return ip::make_address_v4(ip::v4_mapped, address.to_v6());
  return address;
}

Result<Cidr> parse_cidr(std::string_view text) {
  std::string what =
      "--trusted-proxy needs an address or CIDR such as 10.0.0.0/8 or fd00::/8, not \"" +
      std::string(text) + "\"";
  std::size_t slash = text.find('/');
  Cidr cidr;
  // front() runs only after parse_address has succeeded, so the text is not empty. Brackets, which
  // parse_address accepts, are refused here.
  if (!parse_address(text.substr(0, slash), cidr.network) || text.substr(0, slash).front() == '[')
    return fail(what);
  unsigned bits = cidr.network.is_v4() ? 32 : 128;
  cidr.prefix = bits;
  if (slash != std::string_view::npos) {
    std::string_view digits = text.substr(slash + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cidr.prefix);
    // from_chars stops at the first non-digit, so end must reach the end of the text: "8x" is
    // refused.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() ||
        cidr.prefix > bits)
      return fail(what);
  }
  return cidr;
}

std::string client_group(std::string_view address, unsigned v6_prefix) {
  ip::address a;
  if (!parse_address(address, a)) return std::string(address);
  if (a.is_v4() || v6_prefix >= 128) return a.to_string();
  auto bytes = a.to_v6().to_bytes();
  unsigned keep = v6_prefix;
  for (auto& b : bytes) {
    unsigned bits = keep >= 8 ? 8 : keep;
    // With v6_prefix 60, bytes 0 to 6 stay whole, byte 7 is masked with 0xF0 and the rest become
    // zero, so all addresses of one network share a string.
    b &= static_cast<unsigned char>((0xFFu << (8 - bits)) & 0xFFu);
    keep -= bits;
  }
  return ip::make_address_v6(bytes).to_string() + "/" + std::to_string(v6_prefix);
}

bool TrustedProxies::trusts(const ip::address& address) const {
  ip::address a = unmapped(address);
  for (const Cidr& range : ranges_) {
    if (a.is_v4() && range.network.is_v4()) {
      if (prefix_matches(a.to_v4().to_bytes(), range.network.to_v4().to_bytes(), range.prefix))
        return true;
    } else if (a.is_v6() && range.network.is_v6()) {
      if (prefix_matches(a.to_v6().to_bytes(), range.network.to_v6().to_bytes(), range.prefix))
        return true;
    }
  }
  return false;
}

std::string TrustedProxies::client(const ip::address& peer, std::string_view forwarded_for) const {
  ip::address hop = unmapped(peer);
  if (!trusts(hop)) return hop.to_string();
  while (!forwarded_for.empty()) {
    std::size_t comma = forwarded_for.rfind(',');
    std::string_view entry =
        trim(comma == std::string_view::npos ? forwarded_for : forwarded_for.substr(comma + 1));
    forwarded_for =
        comma == std::string_view::npos ? std::string_view{} : forwarded_for.substr(0, comma);
    // parse_address assigns its output even on failure, so hop is replaced only after a successful
    // parse.
    ip::address next;
    if (!parse_address(entry, next)) break;
    hop = next;
    if (!trusts(hop)) break;
  }
  return hop.to_string();
}

}  // namespace records
