// The pieces --help is laid out from, for a help of a topic: each option's entry from its row.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "OptionTable.h"

namespace posesend {

// The lines of one option as --help shows it: "  --rate HZ         datagrams a second ...",
// wrapped to 80 columns, its modes first ("with --file: ").
std::string OptionEntry(const OptionRow& row);

// The entries of every option of `topic`, in the table's order.
std::string OptionEntries(OptionTopic topic);

// Every option, what to send first: `pose-send --help options`, and the manual's options.
std::string AllOptionsText();

// The topics of `pose-send --help TOPIC`, in the order the short help lists them.
std::span<const std::string_view> HelpTopicNames();

// The topic as `pose-send --help TOPIC` shows it: its section of `manual` laid out for an
// 80-column console. None for a name that is no topic.
std::optional<std::string> HelpTopicText(std::string_view topic, std::string_view manual);

}  // namespace posesend
