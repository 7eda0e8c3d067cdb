/*
 * Builds the table that main both parses and prints: a help switch, the two command switches, and
 * five required string options bound into a CommandLineStrings.
 */
#include "option_table.h"

#include <boost/program_options/value_semantic.hpp>

namespace po = boost::program_options;

namespace {

constexpr unsigned OptionTableLineLength = 80;
// The description column keeps at least half of the 80-column line, 40 characters.
constexpr unsigned OptionTableMinDescriptionLength = OptionTableLineLength / 2;

}  // namespace

po::options_description BuildOptionTable(CommandLineStrings& strings) {
    po::options_description table("Allowed options", OptionTableLineLength,
                                   OptionTableMinDescriptionLength);
    // Because the string options are required, notify throws on any that is missing, even when
    // only help was asked for.
    table.add_options()
        ("help", "produce help message")
        ("decompress,d", "Decompress from")
        ("compress,c", "Compress file")
        ("input,i", po::value<std::string>(&strings.input)->required(), "Input file")
        ("output,o", po::value<std::string>(&strings.output)->required(), "Output file")
        ("address,a", po::value<std::string>(&strings.address)->required(), "File offset")
        ("type1,t", po::value<std::string>(&strings.type1)->required(), "Compression type 1")
        ("type2,y", po::value<std::string>(&strings.type2)->required(), "Compression type 2");
    return table;
}
