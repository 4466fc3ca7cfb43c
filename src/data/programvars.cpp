/*
 * Holds the process's single ProgramVars, built when vars() first runs.
 */
#include "data/programvars.h"

ProgramVars &vars()
{
    static ProgramVars instance;
    return instance;
}
