// The benchmark mode: the built-in boards, their decoding, and the run that searches them
// all to a fixed depth and reports time, nodes and node rate.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Position;

// The 41 built-in boards, each cell a blank and its character, row by row. Created on first
// use; main touches it right after the state stack so that the two are made in that order.
const std::vector<std::string>& benchPositions();

// The side length n of a board string of 2 n^2 characters (n from 5 to 24), or 0.
int benchBoardSize(size_t length);

// Sets pos up as the board of the string (its size taken from the length) and places its
// stones column by column; any character but X and O leaves a cell empty.
void decodeBenchBoard(Position& pos, const std::string& board);

// Searches every built-in board to depth 13 and writes 41 progress lines and the result line.
void runBenchmark();
