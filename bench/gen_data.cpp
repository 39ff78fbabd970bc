// bench_gen: writes the benchmark's source files, the same bytes on every
// machine and every run.
//
//   bench_gen DIR [BIG_FILE_BYTES [SMALL_FILES]]   (defaults: 50 MiB, 10,000)
//
// DIR/x12_850.x12   one ISA/GS interchange of about 50 MiB of X12 004010 850
//                   purchase orders, 19 segments a transaction set
// DIR/orders.edi    one UNA/UNB interchange of about 50 MiB of EDIFACT ORDERS
// DIR/small/NNNNN.x12  10,000 X12 850 interchanges of about 5 KiB each
// DIR/manifest.txt  what was written: sizes, segment and set counts, a
//                   checksum of every file, so a reader can tell the data
//                   is the data it should be
//
// Every segment ends with its terminator and a line end, the way most
// partners send it. Values are drawn from a fixed-seed generator and fit the
// bench's message definitions, so a correct translation reports no error.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kBigSize = 50 * kMiB;
constexpr uint64_t kSmallSize = 5 * 1024;
constexpr int kSmallFiles = 10000;
constexpr int kPoLines = 10;    // PO1 segments a purchase order
constexpr int kOrderLines = 8;  // LIN groups an ORDERS message

// splitmix64: small, fast, and the same sequence everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number in [low, high].
  int Between(int low, int high) {
    return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1));
  }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Next() % N];
  }

 private:
  uint64_t state_;
};

// Word lists. No word holds a name the formula language substitutes inside
// texts (SELF, KEEP, LOOP, COUNT, LENGTH, SEGMENT, SUM or SCT and a digit),
// nor a separator of either standard.
const char* const kCompanyWords[] = {
    "Harbour",  "Northern", "Atlas",  "Granite", "Meridian",  "Baltic",  "Cedar",   "Falcon",
    "Summit",   "Orchard",  "Vector", "Willow",  "Amber",     "Quarry",  "Pioneer", "Silver",
    "Lakeside", "Beacon",   "Crown",  "Delta",   "Evergreen", "Harvest", "Juniper", "Kestrel"};
const char* const kCompanyKinds[] = {"Warehouse", "Trading",  "Supply", "Logistics",    "Foods",
                                     "Hardware",  "Textiles", "Tools",  "Distribution", "Retail"};
const char* const kStreets[] = {"Quay Street", "Market Square", "Mill Lane",   "Station Road",
                                "Harbour Way", "Church Street", "Bridge Road", "King Avenue",
                                "Park Lane",   "Dock Road",     "High Street", "Orchard Row"};
const char* const kCities[] = {"Gdansk",  "Hamburg", "Rotterdam", "Antwerp", "Lyon",
                               "Porto",   "Bergen",  "Tallinn",   "Leeds",   "Graz",
                               "Utrecht", "Malmo",   "Aarhus",    "Turin",   "Brno"};
const char* const kStates[] = {"PM", "HH", "ZH", "AN", "RA", "PT", "VL", "HA", "WY", "ST"};
const char* const kCountries[] = {"PL", "DE", "NL", "BE", "FR", "PT", "NO", "EE", "GB", "AT"};
const char* const kUnits[] = {"EA", "CA", "BX", "PK", "DZ"};
const char* const kItemWords[] = {"WIDGET", "GASKET", "BOLT",   "WASHER",  "BRACKET", "HINGE",
                                  "VALVE",  "FILTER", "SPRING", "BEARING", "CLAMP",   "FITTING"};
const char* const kParties[] = {"ST", "BT", "BY"};
const char* const kNotes[] = {"HANDLE WITH CARE", "DELIVER TO GATE 4", "PALLETS ONLY",
                              "CALL BEFORE DELIVERY", "NO PARTIAL SHIPMENTS"};

std::string Format(const char* format, auto... args) {
  char buffer[256];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) throw std::logic_error("value too long");
  return std::string(buffer, static_cast<size_t>(n));
}

// CCYYMMDD; days stop at 28 so every month has them.
std::string Date8(Random& random) {
  return Format("%04d%02d%02d", random.Between(2024, 2026), random.Between(1, 12),
                random.Between(1, 28));
}

std::string CompanyName(Random& random) {
  return std::string(random.Pick(kCompanyWords)) + " " + random.Pick(kCompanyWords) + " " +
         random.Pick(kCompanyKinds);
}

// A price with two decimals that never begins with "0".
std::string Price(Random& random) {
  return Format("%d.%02d", random.Between(1, 999), random.Between(0, 99));
}

struct Counts {
  uint64_t segments = 0;
  uint64_t sets = 0;  // transaction sets or messages
};

// ---------------------------------------------------------------- X12 850

class X12Writer {
 public:
  X12Writer(std::string& out, Counts& counts) : out_(out), counts_(counts) {}

  void Segment(std::string_view text) {
    out_ += text;
    out_ += "~\n";
    ++counts_.segments;
  }

  void Header(int control, const std::string& date8) {
    // ISA is fixed-width: 106 characters with its terminator.
    Segment(
        Format("ISA*00*          *00*          *ZZ*BUYERCO        *ZZ*SELLERCO       "
               "*%s*1035*U*00401*%09d*0*P*>",
               date8.substr(2).c_str(), control));
    Segment(Format("GS*PO*BUYERCO*SELLERCO*%s*1035*%d*X*004010", date8.c_str(), control));
  }

  void Trailer(int control) {
    Segment(Format("GE*%" PRIu64 "*%d", counts_.sets, control));
    Segment(Format("IEA*1*%09d", control));
  }

  // One purchase order of 19 segments: ST, BEG, REF, DTM, N1, N3, N4, ten
  // PO1, CTT, SE.
  void PurchaseOrder(Random& random) {
    ++counts_.sets;
    const std::string setNumber = Format("%04" PRIu64, counts_.sets);
    Segment("ST*850*" + setNumber);
    Segment(Format("BEG*00*SA*PO-%08" PRIu64 "**%s", counts_.sets, Date8(random).c_str()));
    Segment(Format("REF*DP*%03d", random.Between(1, 999)));
    Segment("DTM*002*" + Date8(random));
    Segment(Format("N1*%s*%s*92*%d", random.Pick(kParties), CompanyName(random).c_str(),
                   random.Between(10, 99999)));
    Segment(Format("N3*%d %s", random.Between(1, 400), random.Pick(kStreets)));
    Segment(Format("N4*%s*%s*%05d*%s", random.Pick(kCities), random.Pick(kStates),
                   random.Between(10000, 99999), random.Pick(kCountries)));
    for (int line = 1; line <= kPoLines; ++line) {
      Segment(Format("PO1*%d*%d*%s*%s**VP*%s-%d", line, random.Between(1, 500), random.Pick(kUnits),
                     Price(random).c_str(), random.Pick(kItemWords), random.Between(1, 9999)));
    }
    Segment(Format("CTT*%d", kPoLines));
    Segment("SE*19*" + setNumber);
  }

 private:
  std::string& out_;
  Counts& counts_;
};

// An interchange of purchase orders, as many as keep it under `size` bytes
// (at least one).
std::string X12Interchange(uint64_t seed, uint64_t size, int control, Counts& counts) {
  Random random(seed);
  std::string out;
  out.reserve(size + 4096);
  X12Writer writer(out, counts);
  writer.Header(control, "20250301");
  constexpr size_t kTrailerRoom = 40;
  for (;;) {
    const size_t before = out.size();
    const Counts countsBefore = counts;
    writer.PurchaseOrder(random);
    if (out.size() + kTrailerRoom > size && counts.sets > 1) {
      out.resize(before);  // one set too many: take it back
      counts = countsBefore;
      break;
    }
  }
  writer.Trailer(control);
  return out;
}

// ---------------------------------------------------------------- EDIFACT ORDERS

class EdifactWriter {
 public:
  EdifactWriter(std::string& out, Counts& counts) : out_(out), counts_(counts) {}

  void Segment(std::string_view text) {
    out_ += text;
    out_ += "'\n";
    ++counts_.segments;
    ++messageSegments_;
  }

  void Header() {
    out_ += "UNA:+.? '\n";
    ++counts_.segments;
    Segment("UNB+UNOC:3+BUYERCO:14+SELLERCO:14+250301:1035+101");
  }

  void Trailer() { Segment(Format("UNZ+%" PRIu64 "+101", counts_.sets)); }

  // One ORDERS message: UNH, BGM, two DTM, FTX, two NAD, eight LIN groups
  // (LIN, QTY, PRI), UNS, CNT, UNT. Some names and notes carry released
  // separators, as real data does.
  void Order(Random& random) {
    ++counts_.sets;
    messageSegments_ = 0;
    const std::string reference = Format("%" PRIu64, counts_.sets);
    Segment("UNH+" + reference + "+ORDERS:D:96A:UN");
    Segment(Format("BGM+220+PO-%08" PRIu64 "+9", counts_.sets));
    Segment("DTM+137:" + Date8(random) + ":102");
    Segment("DTM+2:" + Date8(random) + ":102");
    std::string note = random.Pick(kNotes);
    if (random.Between(0, 3) == 0) note += " ?+ STORE DRY?: 2?'C";
    Segment("FTX+AAI+++" + note);
    for (const char* party : {"BY", "SU"}) {
      std::string name = CompanyName(random);
      if (random.Between(0, 7) == 0) name += " ?+ SONS";
      Segment(Format("NAD+%s+%013" PRIu64 "::9++%s+%d %s+%s++%05d+%s", party,
                     4000000000000ULL + random.Next() % 999999999999ULL, name.c_str(),
                     random.Between(1, 400), random.Pick(kStreets), random.Pick(kCities),
                     random.Between(10000, 99999), random.Pick(kCountries)));
    }
    for (int line = 1; line <= kOrderLines; ++line) {
      Segment(Format("LIN+%d++%013" PRIu64 ":SRS", line,
                     5000000000000ULL + random.Next() % 999999999999ULL));
      Segment(Format("QTY+21:%d", random.Between(1, 500)));
      Segment("PRI+AAA:" + Price(random));
    }
    Segment("UNS+S");
    Segment(Format("CNT+2:%d", kOrderLines));
    Segment(Format("UNT+%d+%s", messageSegments_ + 1, reference.c_str()));
  }

 private:
  std::string& out_;
  Counts& counts_;
  int messageSegments_ = 0;
};

std::string EdifactInterchange(uint64_t seed, uint64_t size, Counts& counts) {
  Random random(seed);
  std::string out;
  out.reserve(size + 4096);
  EdifactWriter writer(out, counts);
  writer.Header();
  constexpr size_t kTrailerRoom = 40;
  for (;;) {
    const size_t before = out.size();
    const Counts countsBefore = counts;
    writer.Order(random);
    if (out.size() + kTrailerRoom > size && counts.sets > 1) {
      out.resize(before);
      counts = countsBefore;
      break;
    }
  }
  writer.Trailer();
  return out;
}

// ---------------------------------------------------------------- files

using base::Fnv1a;

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void Run(const std::filesystem::path& dir, uint64_t bigSize, int smallFiles) {
  std::filesystem::create_directories(dir / "small");
  std::string manifest;

  Counts x12;
  const std::string big = X12Interchange(850, bigSize, 101, x12);
  WriteFile(dir / "x12_850.x12", big);
  manifest +=
      Format("x12_850.x12 bytes=%zu segments=%" PRIu64 " sets=%" PRIu64 " fnv=%016" PRIx64 "\n",
             big.size(), x12.segments, x12.sets, Fnv1a(big));

  Counts edifact;
  const std::string orders = EdifactInterchange(96, bigSize, edifact);
  WriteFile(dir / "orders.edi", orders);
  manifest +=
      Format("orders.edi bytes=%zu segments=%" PRIu64 " sets=%" PRIu64 " fnv=%016" PRIx64 "\n",
             orders.size(), edifact.segments, edifact.sets, Fnv1a(orders));

  Counts small;
  uint64_t smallBytes = 0;
  uint64_t smallHash = base::kFnv1aStart;
  for (int i = 0; i < smallFiles; ++i) {
    Counts one;
    const std::string file =
        X12Interchange(1000000 + static_cast<uint64_t>(i), kSmallSize, 1000 + i, one);
    WriteFile(dir / "small" / Format("%05d.x12", i), file);
    small.segments += one.segments;
    small.sets += one.sets;
    smallBytes += file.size();
    smallHash = Fnv1a(file, smallHash);
  }
  manifest += Format("small files=%d bytes=%" PRIu64 " segments=%" PRIu64 " sets=%" PRIu64
                     " fnv=%016" PRIx64 "\n",
                     smallFiles, smallBytes, small.segments, small.sets, smallHash);

  // Written last: its presence says the data is complete.
  WriteFile(dir / "manifest.txt", manifest);
  std::fputs(manifest.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Smaller sets of the same data (the golden-output tests use one) come
  // from the optional sizes; the benchmark uses the defaults.
  uint64_t bigSize = kBigSize;
  int smallFiles = kSmallFiles;
  if (argc < 2 || argc > 4 || (argc >= 3 && std::sscanf(argv[2], "%" SCNu64, &bigSize) != 1) ||
      (argc == 4 && std::sscanf(argv[3], "%d", &smallFiles) != 1) || bigSize < 4096 ||
      smallFiles < 0) {
    std::fputs("usage: bench_gen DIR [BIG_FILE_BYTES [SMALL_FILES]]\n", stderr);
    return 2;
  }
  try {
    Run(argv[1], bigSize, smallFiles);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
