#pragma once

#include <string>

#include <boost/program_options/options_description.hpp>

// The five string options, as they stood on the command line. Filled by the option parser's
// notification step; the commands interpret them.
struct CommandLineStrings {
    std::string input;
    std::string output;
    std::string address;
    std::string type1;
    std::string type2;
};

// The table of the tool's eight options, in the order in which it is printed. The string
// options are bound to `strings`, which must outlive the table's use.
boost::program_options::options_description BuildOptionTable(CommandLineStrings& strings);
