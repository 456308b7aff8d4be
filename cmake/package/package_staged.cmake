# Run by CPack once the files of a package are staged, before it archives
# them: directories the install made take their modes from the builder's
# umask, so every mode is set here, the same for any builder: rwxr-xr-x for
# directories and programs, rw-r--r-- for the rest.
execute_process(COMMAND chmod -R u=rwX,go=rX ${CPACK_TEMPORARY_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
