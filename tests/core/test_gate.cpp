#include "core/gate.h"
#include "support/expect.h"
#include "support/pdf_builder.h"

using namespace ostrevane::core;
using namespace ostrevane::testing;

TEST(Gate, AdmitsASimpleDocument) {
    auto doc = _reader(simple_pdf(3).build());
    EXPECT_EQ(doc->page_count(), 3);
    EXPECT_EQ(doc->header_text, "%PDF-1.7");
}
