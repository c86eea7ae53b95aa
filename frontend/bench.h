// The benchmark mode: the built-in boards, their decoding, and the run that searches them
// all to a fixed depth and reports time, nodes and node rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/thread.h"

// Every benchmark search runs to this depth, with no time limit.
constexpr int32_t BenchDepth = 13;

// The 41 built-in boards, each cell a blank and its character, row by row. Created on first
// use; main touches it right after the state stack so that the two are made in that order.
const std::vector<std::string>& benchPositions();

// The side length n of a board string of 2 n^2 characters (n from 5 to 24), or 0.
int benchBoardSize(size_t length);

// Sets pos up as the board of the string (its size taken from the length) and places its
// stones column by column; any character but X and O leaves a cell empty.
void decodeBenchBoard(Position& pos, const std::string& board);

// One board of the run, made ready for its search: decoded onto a scratch position and copied
// into the search position, whose root record is the last one of the returned fresh stack.
std::unique_ptr<PlyStateStack> loadBenchBoard(Position& searchPosition, const std::string& board);

// Searches the loaded board on the search thread under `limits` (its startTime set here) and
// returns the node count of the search. The stack goes to the pool, as startSearch takes it.
uint64_t searchBenchBoard(Position& searchPosition, std::unique_ptr<PlyStateStack>& states,
                          SearchLimits& limits);

// Searches every built-in board to depth 13 and writes 41 progress lines and the result line.
void runBenchmark();
