// ffmpeg and ffprobe command lines as every test runs them. Left alone, ffmpeg reads
// standard input for keys (a run in the background stops, or eats the input of whatever
// shares it), and each decoder, filter graph and encoder starts as many threads as there
// are cores: many runs at once on a busy machine then crawl. So: no standard input, and
// one thread each (x265 also gets no thread pool of its own).
#pragma once

#include <string>
#include <vector>

namespace vs::test {

// inputs: the options and "-i" of each input; outputs: the options and the name of each
// output (a file, or "-f null -" only to decode). Errors only, outputs overwritten.
inline std::string ffmpeg_command_many(const std::vector<std::string> &inputs, const std::vector<std::string> &outputs)
{
    std::string cmd = "ffmpeg -nostdin -v error -y -filter_threads 1";
    for (const std::string &input : inputs)
        cmd += " -threads 1 " + input;
    const std::string x265 = "-x265-params ";
    for (std::string output : outputs) {
        const std::string::size_type at = output.find(x265);
        if (at != std::string::npos)
            output.insert(at + x265.size(), "pools=none:");
        else if (output.find("libx265") != std::string::npos)
            output = x265 + "pools=none " + output;
        cmd += " -threads 1 " + output;
    }
    return cmd;
}

// One input, one output.
inline std::string ffmpeg_command(const std::string &input, const std::string &output)
{
    return ffmpeg_command_many({input}, {output});
}

// ffprobe with errors only and standard input from /dev/null; args: options and file.
inline std::string ffprobe_command(const std::string &args)
{
    return "ffprobe -v error -threads 1 " + args + " </dev/null";
}

}  // namespace vs::test
