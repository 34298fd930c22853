// Priority of single threads: a worker that has time to spare gives way to the threads that
// set a job's pace.
#pragma once

// Lowers the calling thread's priority by nSteps of niceness (Linux keeps it thread by thread),
// never below the lowest; where the system refuses, the thread keeps its priority.
void RunThreadBehind(int nSteps);
