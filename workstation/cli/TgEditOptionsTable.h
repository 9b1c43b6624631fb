#pragma once
// tgedit's options, one row each: the commands that take it, how its value is stored and
// checked, and how the usage texts show it. The parser, its check that a command has what it
// needs, and the usage texts all read their options from this table, so an option is added
// by its row alone.

#include "workstation/cli/TgEditOptions.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::cli {

class TgEditCommandSet {
public:
    constexpr TgEditCommandSet() = default;
    constexpr TgEditCommandSet(std::initializer_list<TgEditCommand> commands)
    {
        for (const TgEditCommand command : commands)
            m_bits |= Bit(command);
    }
    static constexpr TgEditCommandSet Every()
    {
        TgEditCommandSet every;
        every.m_bits = ~std::uint64_t{0};
        return every;
    }

    constexpr bool Has(TgEditCommand command) const { return (m_bits & Bit(command)) != 0; }
    constexpr bool IsEvery() const { return m_bits == ~std::uint64_t{0}; }

private:
    static constexpr std::uint64_t Bit(TgEditCommand command)
    {
        return std::uint64_t{1} << static_cast<unsigned>(command);
    }

    std::uint64_t m_bits = 0;
};

// One entry of an option in a command's list of options: "  --port N           the port ...".
struct TgEditOptionHelp {
    TgEditCommandSet commands;  // whose usage lists it
    std::string text;           // its lines, '\n' between them
    std::string argument = {};  // as shown, when not the option's own ("postgresql://HOST/DATABASE")
};

struct TgEditOption {
    std::string name;      // "--port"
    std::string argument;  // "N", as the usage names it; empty for a flag, which takes no value
    TgEditCommandSet takenBy;
    // Stores the value ("" for a flag) in the options; gives the error for a value it refuses.
    std::function<std::string(TgEditOptions& options, const std::string& value)> store;
    // Commands whose usage line leaves the option out (it is taken all the same).
    TgEditCommandSet unlisted = {};
    // Commands that refuse to run when missing() holds; their usage line shows the option
    // without brackets, and the refusal is "COMMAND needs NAME" and then missingHint as it is
    // written: " (frames, ...)", ", this device's MOS ID".
    TgEditCommandSet requiredBy = {};
    std::function<bool(const TgEditOptions& options)> missing = {};
    std::string missingHint = {};
    // Once every argument is read: the error for a value that does not fit the others, or "".
    std::function<std::string(const TgEditOptions& options)> check = {};
    std::vector<TgEditOptionHelp> help = {};
};

// Built on each call: a help text names the default library, which follows the environment.
std::vector<TgEditOption> TgEditOptionTable();

// The option NAME as the command takes it, or nullptr. "import" takes the options of both of
// its kinds until its arguments tell which kind it is.
const TgEditOption* FindTgEditOption(const std::vector<TgEditOption>& table, std::string_view name,
                                     TgEditCommand command);

// "usage: tgedit WORD OPERANDS [--option ARG] ...", wrapped at 80 columns under the operands.
std::string TgEditUsageLine(TgEditCommand command, std::string_view word, std::string_view operands);
// The command's list of options with their help, "" when it lists none.
std::string TgEditOptionList(TgEditCommand command);

// A whole decimal number no larger than max.
std::optional<std::uint32_t> ParseTgEditNumber(const std::string& text, std::uint32_t max);

}  // namespace workstation::cli
