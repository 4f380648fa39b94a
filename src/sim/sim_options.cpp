/*
 * Reads qor-sensor-sim's arguments into TSimOptions. ParseSimOptions looks up each name first
 * among the flags and then in a table of value options. Each value option pairs a check, which
 * parses, range-checks and stores its value, with a hint id for the error text. The first unknown
 * name, missing value or refused value ends parsing with a message from the language module. After
 * all arguments, rules that span several options are checked. The number helpers accept what
 * ParseWholeNumber and ParseRealNumber accept, then narrow the result to the target type.
 */
#include "sim_options.h"

#include "com_names.h"
#include "device_regs.h"
#include "number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>

namespace qor::sim {

namespace {

// Numbers as qorctl reads them (number_text.h): "+5" and "0x11" too.
template <typename T> std::optional<T> ParseNumber(const std::string& s) {
  // ParseRealNumber signals success with 0; infinities and NaN are refused as well, so every
  // stored real is finite.
  if constexpr (std::is_floating_point_v<T>) {
    T v{};
    if (ParseRealNumber(s, v) != 0 || !std::isfinite(v))
      return std::nullopt;
    return v;
  } else {
    std::int64_t v = 0;
    // Whole numbers are read as int64 and then bounded by T: ParseNumber<std::uint8_t>("300")
    // fails because 300 > 255, and "-1" for uint32 fails against the minimum 0. Positive values
    // are compared as uint64 so that T's maximum is never cast to a narrower signed type.
    if (!ParseWholeNumber(s, v) || v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (v > 0 &&
         static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
      return std::nullopt;
    return static_cast<T>(v);
  }
}

// Both bounds are inclusive: ParseRange("1", 0, 1) gives 1.
std::optional<double> ParseRange(const std::string& s, double lo, double hi) {
  const auto v = ParseNumber<double>(s);
  if (!v || *v < lo || *v > hi)
    return std::nullopt;
  return v;
}

// X,Y in degrees. Both together must describe a position the sensor can take: the
// gravity components along X and Y cannot exceed 1 g together.
std::optional<std::pair<double, double>> ParseTilt(const std::string& s) {
  const std::size_t comma = s.find(',');
  if (comma == std::string::npos)
    return std::nullopt;
  const auto x = ParseRange(s.substr(0, comma), -90, 90);
  const auto y = ParseRange(s.substr(comma + 1), -90, 90);
  if (!x || !y)
    return std::nullopt;
  const double sx = std::sin(*x * std::numbers::pi / 180);
  const double sy = std::sin(*y * std::numbers::pi / 180);
  // Each tilt alone may reach 90, but 60,60 gives 0.75 + 0.75 = 1.5 and is refused. 45,45 gives
  // exactly 1, which the 1e-9 margin keeps through rounding.
  if (sx * sx + sy * sy > 1 + 1e-9)
    return std::nullopt;
  return std::pair{*x, *y};
}

// CODE:ERROR[@ADDR], the code as the command code or as the value written to the register.
std::optional<TSimFailCommand> ParseFailCommand(std::string s) {
  std::uint8_t addr = 0;
  // The "@ADDR" suffix is optional and must lie in 1 .. 247; without it addr stays 0, which stands
  // for every sensor. It is cut off before CODE:ERROR is split.
  if (const std::size_t at = s.find('@'); at != std::string::npos) {
    const auto a = ParseNumber<std::uint32_t>(s.substr(at + 1));
    if (!a || *a < 1 || *a > 247)
      return std::nullopt;
    addr = static_cast<std::uint8_t>(*a);
    s.resize(at);
  }
  const std::size_t colon = s.find(':');
  if (colon == std::string::npos)
    return std::nullopt;
  const auto code = ParseNumber<std::uint32_t>(s.substr(0, colon));
  const auto error = ParseNumber<std::uint32_t>(s.substr(colon + 1));
  if (!code || !error || *error < 1 || *error > 255)
    return std::nullopt;
  std::uint32_t c = *code;
  // A code above 255 is taken as the register value: it must fit 16 bits with a zero low byte.
  // 0x0300 gives command 3, while 0x0301 and 0x10000 are refused.
  if (c > 255) {
    if (c > 0xFFFF || (c & 0xFF) != 0)
      return std::nullopt;
    c >>= 8;
  }
  // The command code is checked by giving RAM_Command_From_Value the register value with the code
  // in its high byte; a code it does not accept is refused.
  if (!RAM_Command_From_Value(static_cast<std::uint16_t>(c << 8)))
    return std::nullopt;
  return TSimFailCommand{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(*error), addr};
}

} // namespace

std::optional<std::vector<std::uint8_t>> ParseSimBus(const std::string& text) {
  std::vector<std::uint8_t> addrs;
  // Without a comma or a dash the text is a count: "5" gives the addresses 1 to 5.
  if (text.find_first_of(",-") == std::string::npos) {
    const auto n = ParseNumber<std::uint32_t>(text);
    if (!n || *n < 1 || *n > 247)
      return std::nullopt;
    for (std::uint32_t a = 1; a <= *n; ++a)
      addrs.push_back(static_cast<std::uint8_t>(a));
    return addrs;
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    // On the last item comma is npos, so the length overflows and substr takes the rest of the
    // text.
    const std::string item = text.substr(from, comma - from);
    // The search starts at 1, so a leading '-' stays part of the number. The number then fails as
    // an unsigned value instead of becoming an empty lower bound.
    const std::size_t dash = item.find('-', 1);
    const auto lo = ParseNumber<std::uint32_t>(item.substr(0, dash));
    const auto hi =
        dash == std::string::npos ? lo : ParseNumber<std::uint32_t>(item.substr(dash + 1));
    // A reversed range such as "9-3" is refused, as is any bound outside 1 .. 247.
    if (!lo || !hi || *lo < 1 || *hi > 247 || *lo > *hi)
      return std::nullopt;
    for (std::uint32_t a = *lo; a <= *hi; ++a)
      addrs.push_back(static_cast<std::uint8_t>(a));
    if (comma == std::string::npos)
      break;
    from = comma + 1;
  }
  // Overlaps merge: "5,1-6" collects 5,1,2,3,4,5,6 and ends as 1 to 6, rising and each once.
  std::sort(addrs.begin(), addrs.end());
  addrs.erase(std::unique(addrs.begin(), addrs.end()), addrs.end());
  return addrs;
}

// Counts the serial's trailing digits, pads the address to that width (at least 3) and puts it in
// their place. "ABC" at address 7 gives "ABC007"; "X-12" at address 150 gives "X-150".
std::string SimBusSerial(const std::string& serial, std::uint8_t addr) {
  std::size_t digits = 0;
  while (digits < serial.size() &&
         std::isdigit(static_cast<unsigned char>(serial[serial.size() - 1 - digits])))
    ++digits;
  std::string number = std::to_string(addr);
  const std::size_t width = std::max<std::size_t>(digits, 3);
  if (number.size() < width)
    number.insert(0, width - number.size(), '0');
  std::string r = serial.substr(0, serial.size() - digits) + number;
  // Too long a result loses characters at the front. A 20-character serial ending in one digit
  // becomes 22 characters and drops its first two.
  if (r.size() > SimSerialMax)
    r.erase(0, r.size() - SimSerialMax); // the address stays readable at the end
  return r;
}

std::string SimText(const TLangModule& lang, const char* id,
                    std::initializer_list<std::string> values) {
  return FormatLangText(lang.GetStr(id), values);
}

TSimParseResult ParseSimOptions(const std::vector<std::string>& args, const TLangModule& lang) {
  TSimParseResult result;
  TSimOptions& o = result.Options;

  // Each option with a value: its check, which stores the value and answers whether it
  // was good, and the hint shown when it was not.
  struct TValueOption {
    const char* Hint;
    std::function<bool(const std::string&)> Take;
  };
  // Each factory returns a check bound by reference to a field of o. This holds because result,
  // and so o, outlives the table that holds the checks.
  auto rate = [](double& target) {
    return [&target](const std::string& v) {
      const auto r = ParseRange(v, 0, 1);
      if (r)
        target = *r;
      return r.has_value();
    };
  };
  // Milliseconds from 0 to SimDelayMax.
  auto millis = [](std::int32_t& target) {
    return [&target](const std::string& v) {
      const auto n = ParseNumber<std::int32_t>(v);
      if (!n || *n < 0 || *n > SimDelayMax)
        return false;
      target = *n;
      return true;
    };
  };
  // --tcp and --rtu-tcp: one of them, once.
  int netKinds = 0;
  auto netPort = [&o, &netKinds](bool rtuOverTcp) {
    return [&o, &netKinds, rtuOverTcp](const std::string& v) {
      const auto n = ParseNumber<std::uint32_t>(v);
      // Port 0 is accepted and still sets NetPort, meaning "any free port" for SimListen.
      if (!n || *n > 65535 || netKinds++ > 0)
        return false;
      o.NetPort = static_cast<std::uint16_t>(*n);
      o.RtuOverTcp = rtuOverTcp;
      return true;
    };
  };
  const std::map<std::string, TValueOption> valueOptions{
      {"--addr",
       {"SIM_HINT_ADDR",
        [&](const std::string& v) {
          const auto n = ParseNumber<std::uint32_t>(v);
          if (!n || *n < 1 || *n > 247)
            return false;
          o.Addr = static_cast<std::uint8_t>(*n);
          return true;
        }}},
      {"--bus",
       {"SIM_HINT_BUS",
        [&](const std::string& v) {
          const auto bus = ParseSimBus(v);
          if (bus)
            o.Bus = *bus;
          return bus.has_value();
        }}},
      {"--baud",
       {"SIM_HINT_BAUD",
        [&](const std::string& v) {
          const auto n = ParseNumber<std::uint32_t>(v);
          if (!n || *n < SimBaudMin || *n > SimBaudMax)
            return false;
          o.Baud = *n;
          return true;
        }}},
      {"--com",
       {"SIM_HINT_COM",
        [&](const std::string& v) {
          const auto n = ParseNumber<std::int32_t>(v);
          if (!n || *n < 1 || *n > MaxComPortNumber)
            return false;
          o.Com = *n;
          return true;
        }}},
      {"--link",
       {"SIM_HINT_PATH",
        [&](const std::string& v) {
          // The path is stored before the empty check, but an empty value ends parsing anyway.
          o.Link = v;
          return !v.empty();
        }}},
      {"--memory",
       {"SIM_HINT_PATH",
        [&](const std::string& v) {
          o.Memory = v;
          return !v.empty();
        }}},
      {"--layout",
       {"SIM_HINT_LAYOUT",
        [&](const std::string& v) {
          // Only these two spellings choose a layout; "2.1" or "210" are refused.
          if (v == "2.04")
            o.Layout = ROM_VER_0204;
          else if (v == "2.10")
            o.Layout = ROM_VER_0210;
          else
            return false;
          return true;
        }}},
      {"--replay",
       {"SIM_HINT_PATH",
        [&](const std::string& v) {
          o.Replay = v;
          return !v.empty();
        }}},
      {"--password",
       {"SIM_HINT_PATH",
        [&](const std::string& v) {
          // Any text is accepted here, including an empty one, which leaves no password required.
          o.Password = v;
          return true;
        }}},
      {"--serial",
       {"SIM_HINT_SERIAL",
        [&](const std::string& v) {
          if (v.size() > SimSerialMax)
            return false;
          o.Serial = v;
          o.SerialGiven = true;
          return true;
        }}},
      {"--level",
       {"SIM_HINT_LEVEL",
        [&](const std::string& v) {
          const auto r = ParseRange(v, 0, SimLevelMax);
          if (r)
            o.LevelMm = *r;
          return r.has_value();
        }}},
      {"--tilt",
       {"SIM_HINT_TILT",
        [&](const std::string& v) {
          const auto t = ParseTilt(v);
          if (t) {
            o.TiltX = t->first;
            o.TiltY = t->second;
          }
          return t.has_value();
        }}},
      {"--drop-rate", {"SIM_HINT_RATE", rate(o.Faults.DropRate)}},
      {"--corrupt-rate", {"SIM_HINT_RATE", rate(o.Faults.CorruptRate)}},
      {"--garbage-rate", {"SIM_HINT_RATE", rate(o.Faults.GarbageRate)}},
      {"--disconnect-rate", {"SIM_HINT_RATE", rate(o.DisconnectRate)}},
      {"--delay-ms", {"SIM_HINT_DELAY", millis(o.Faults.DelayMs)}},
      {"--min-gap-ms", {"SIM_HINT_DELAY", millis(o.Faults.MinGapMs)}},
      {"--late-start",
       {"SIM_HINT_LATE",
        [&](const std::string& v) {
          const auto r = ParseRange(v, 0, SimLateStartMax);
          if (r)
            o.Faults.LateStartS = *r;
          return r.has_value();
        }}},
      {"--fail-command",
       {"SIM_HINT_FAIL",
        [&](const std::string& v) {
          const auto f = ParseFailCommand(v);
          if (f)
            o.Faults.FailCommands.push_back(*f);
          return f.has_value();
        }}},
      {"--latency-ms",
       {"SIM_HINT_LATENCY",
        [&](const std::string& v) {
          const auto n = ParseNumber<std::int32_t>(v);
          if (!n || *n < 0 || *n > SimLatencyMax)
            return false;
          o.LatencyMs = *n;
          return true;
        }}},
      {"--jitter-ms",
       {"SIM_HINT_LATENCY",
        [&](const std::string& v) {
          const auto n = ParseNumber<std::int32_t>(v);
          if (!n || *n < 0 || *n > SimLatencyMax)
            return false;
          o.JitterMs = *n;
          return true;
        }}},
      {"--tcp", {"SIM_HINT_TCP_PORT", netPort(false)}},
      {"--rtu-tcp", {"SIM_HINT_TCP_PORT", netPort(true)}},
      {"--listen",
       {"SIM_HINT_LISTEN",
        [&](const std::string& v) {
          o.Listen = v;
          o.ListenGiven = true;
          return !v.empty();
        }}},
      {"--seed",
       {"SIM_HINT_SEED",
        [&](const std::string& v) {
          const auto n = ParseNumber<std::uint64_t>(v);
          if (n)
            o.Seed = *n;
          return n.has_value();
        }}},
  };
  // A flag matches only when written without "=value": "--verbose=1" falls through to the value
  // options and is reported as unknown.
  const std::map<std::string, bool*> flags{
      {"--wire-time", &o.WireTime},
      {"--any-speed", &o.AnySpeed},
      {"--echo", &o.Echo},
      {"--split", &o.Split},
      {"--verbose", &o.Verbose},
      {"--help", &o.Help},
      {"-h", &o.Help},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Only "--" options are split, at the first '=': "--listen=a=b" gives the value "a=b", while
    // "-h=1" stays a whole name and is unknown.
    if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (const auto f = flags.find(name); f != flags.end() && !value) {
      *f->second = true;
      continue;
    }
    const auto opt = valueOptions.find(name);
    if (opt == valueOptions.end()) {
      // The message quotes the argument as written, "=value" included.
      result.Error = SimText(lang, "SIM_ERR_UNKNOWN_OPTION", {args[i]});
      return result;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        result.Error = SimText(lang, "SIM_ERR_NO_VALUE", {name});
        return result;
      }
      // The next argument is taken as the value whatever it looks like: "--addr --bus" tries
      // "--bus" as an address and fails there.
      value = args[++i];
    }
    if (!opt->second.Take(*value)) {
      // The message carries the option, the refused value and the hint text looked up in the
      // language module.
      result.Error =
          SimText(lang, "SIM_ERR_BAD_VALUE", {name, *value, lang.GetStr(opt->second.Hint)});
      return result;
    }
  }
  // On a line each sensor has its own address.
  if (!o.Bus.empty() && o.Addr) {
    result.Error = SimText(lang, "SIM_ERR_BUS_ADDR");
    return result;
  }
  // The network line has no device to link to, and --listen says where it listens.
  if ((o.NetPort && (o.Com > 0 || !o.Link.empty())) ||
      ((o.ListenGiven || o.DisconnectRate > 0) && !o.NetPort)) {
    result.Error = SimText(lang, "SIM_ERR_NET_OPTIONS");
    return result;
  }
  // Ok is set only here, after every argument and every combined rule has passed.
  result.Ok = true;
  return result;
}

} // namespace qor::sim
