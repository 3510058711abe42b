// The pieces --help is laid out from, for a help of a topic: each option's entry from its row.
#pragma once

#include <string>

#include "OptionTable.h"

namespace posesend {

// The lines of one option as --help shows it: "  --rate HZ         datagrams a second ...",
// wrapped to 80 columns, its modes first ("with --file: ").
std::string OptionEntry(const OptionRow& row);

// The entries of every option of `topic`, in the table's order.
std::string OptionEntries(OptionTopic topic);

}  // namespace posesend
