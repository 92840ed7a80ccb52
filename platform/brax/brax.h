#pragma once

// Start and end of the service library in a process.
//
// brax_init reads the library's options from the arguments that begin with "-brax-"
// ("-brax-log_level=DEBUG": the lowest level of the library's own log lines, one of
// ERROR, WARNING, INFO, DEBUG, VERBOSE); other arguments are ignored. Servers read their own
// "-brax-" options in BraxServer::init. brax_done writes the library's end line: servers own
// their threads and are stopped by their owners before. brax_log_id sets the log channel and
// sub-channel of the library's lines.
void brax_init(int argc, const char* const* argv);
void brax_done(int code);
void brax_log_id(int channel, int subchannel);
