// blockcodec: compresses or decompresses one block of data at an offset inside a larger file,
// through the Lunar Compress library.

#include <iostream>

#include <boost/program_options/errors.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

#include "commands.h"
#include "option_table.h"
#include "platform_files.h"

namespace po = boost::program_options;

namespace {

// A command reports its own failure on the console; the exit status tells scripts about it
// too, so that a build that calls the tool stops on a missing or stale output.
int ExitStatusOf(int command_result) {
    return command_result == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    IgnoreFileSizeLimitSignal();

    CommandLineStrings strings;
    const po::options_description table = BuildOptionTable(strings);
    po::variables_map options;

    try {
        po::store(po::parse_command_line(argc, argv, table, 0, po::ext_parser()), options,
                  false);
        po::notify(options);
    } catch (const po::error& error) {
        std::cerr << "ERROR: " << error.what() << std::endl << std::endl;
        std::cerr << table << std::endl;
        return 1;
    }

    if (options.count("help")) {
        std::cout << table << "\n";
        return 1;
    }
    if (options.count("compress")) {
        return ExitStatusOf(CompressFile(strings.input, strings.output, strings.address,
                                         strings.type1, strings.type2));
    }
    if (options.count("decompress")) {
        return ExitStatusOf(DecompressFile(strings.input, strings.output, strings.address,
                                           strings.type1, strings.type2));
    }
    return 0;
}
