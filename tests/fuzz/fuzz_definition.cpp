// Message definition files: the reader on arbitrary bytes, then a whole
// translation that uses the fuzzed file as both the source and the target
// definition, over a fixed source that holds a little of every format (so
// whatever format word the input names finds something to read).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/definitions/message_definition.h"
#include "fuzz_definitions.h"

namespace {

const char kMixedSource[] =
    "HDR\tPO-1\t31012024\tEUR\tAcme\r\n"
    "LIN\tWIDGET\t12\t1.50\tEA\r\n"
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
    "*240131*1200*U*00401*000000001*0*P*>~GS*PO*S*R*20240131*1200*1*X*004010~"
    "ST*850*0001~BEG*00*SA*PO-1**20240131~HL*1**S*1~PO1*1*12*EA~SE*5*0001~\r\n"
    "UNA:+.? 'UNB+UNOA:1+S+R+240131:1200+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO?+1+9'"
    "NAD+BY+1::9'UNT+4+1'UNZ+1+1'\r\n"
    "<order no=\"7\"><id>42</id><line><sku>W</sku></line></order>\r\n"
    "HDRPO-000000131012024ACME        Y000001\r\n"
    "L001~form line\r\n"
    "TRL\t2\t15\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::FormatSet set = fuzz::SetNamed("tab");
  static const fuzz::SetRunner runner(set);
  static const std::string definition = fuzz::WorkPath("fuzzed.for");

  // RULE and FORMULA cells are formulas, STD CODES cells file names.
  if (fuzz::ReachesOutside(fuzz::AsText(data, size))) return -1;
  fuzz::WriteFile(definition, fuzz::AsText(data, size));
  fuzz::Guarded([] { norq::ReadMessageDefinition(definition, norq::kSourceSegmentColumns); });

  norq::RunSettings settings = runner.Settings();
  settings.SourceMapFile = definition;
  settings.DestMapFile = definition;
  runner.Run(kMixedSource, settings);
  return 0;
}
