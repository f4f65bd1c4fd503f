/* The two tables of the accounting database that the dialog reads. */
create table ACC_KIND (
  ACC_NO          varchar(20) not null,
  ACC_NAME        varchar(25),
  KIND_CODE       char(1),
  KIND_CODE_NAME  varchar(10),
  constraint PK_ACC_KIND primary key (ACC_NO)
);

create table ACC_MAST (
  YY        char(4) not null,
  MM        char(2) not null,
  ACC_NO    varchar(20) not null,
  R_AMOUNT  numeric(15,2) default 0 not null,
  MEMO      varchar(40)
);

create index IX_ACC_MAST_ACC_YY_MM on ACC_MAST (ACC_NO, YY, MM);
