# Generates Zx01.xif and the resource files from one table, so their defaults agree.
# Run from anywhere: python3 resources/generate_zx01.py
import os
HERE = os.path.dirname(os.path.abspath(__file__))
# NV table: name, index, dir(0 in/1 out), type, typeIndex, member
nvs = [
 ("nviMode",3,0,"SNVT_state",83),("nviMode_prio",4,0,"SNVT_switch",95),("nviSimultan_lev",5,0,"UNVT_simultanLev",0),
 ("nvoMode_FB",6,1,"SNVT_state",83),("nvoMode_act",7,1,"SNVT_state",83),("nvoState",8,1,"SNVT_state",83),
 ("nvoVolt_AI",9,1,"UNVT_voltAI",0),("nvoVolt_AO",10,1,"UNVT_voltAO",0),("nvoVolt_MDT",11,1,"UNVT_voltMDT",0),
 ("nvoVolt_MDT_zero",12,1,"UNVT_voltMDTzero",0),("nvoAlarm_V",13,1,"SNVT_switch",95),("nvoV_act",14,1,"SNVT_flow",15),
 ("nvoV_set",15,1,"SNVT_flow",15),("nvoSimultan_Vset",16,1,"SNVT_flow",15),("nvoVeloc_act",17,1,"SNVT_speed_mil",36),
 ("nvoVeloc_set",18,1,"SNVT_speed_mil",36)]
# type line fields per type: list of (bytes, signed)
fields = {"SNVT_state":[(2,0)],"SNVT_switch":[(1,0),(1,1)],"SNVT_flow":[(2,0)],"SNVT_speed_mil":[(2,0)],
 "UNVT_simultanLev":[(1,0)],"UNVT_voltAI":[(2,0)],"UNVT_voltAO":[(2,0)],"UNVT_voltMDT":[(2,0)],"UNVT_voltMDTzero":[(2,1)]}
def bits(items, setlist):
    v = 0
    for i in setlist: v |= 1 << (items - i)
    return v.to_bytes(items//8,'big')
def bitstext(items,setlist):
    return ",".join("1" if i in setlist else "0" for i in range(1,items+1))
# CP types: name, kind, spec, default text, description, readonly
U,S='unsigned','signed'
cps = [
 ("UCPTconfigDI1","bits",16,[6],"Function of digital input 1"),
 ("UCPTconfigDI2","bits",16,[4],"Function of digital input 2"),
 ("UCPTconfigDO","bits",16,[1],"Function of the digital output"),
 ("UCPTmodeChange","bits",64,[28,37,46,55,64],"Mode change matrix: groups 4..8 for the rows open, close, emergency, reduced, day"),
 ("UCPTvoltMax","num",[(U,2,"0.01",2,"0.00","10.00")],"10.00","Analog input voltage at maximum (V)"),
 ("UCPTvoltMin","num",[(U,2,"0.01",2,"0.00","10.00")],"0.00","Analog input voltage at minimum (V)"),
 ("UCPTvelocMax","num",[(U,2,"0.001",3,"0.000","2.000")],"1.000","Face velocity at maximum sensor signal (m/s)"),
 ("UCPTvelocMin","num",[(U,2,"0.001",3,"0.000","2.000")],"0.000","Face velocity at minimum sensor signal (m/s)"),
 ("UCPTcOnboard","num",[(U,2,"0.01",2,"0.00","500.00")],"48.50","C value of the on-board flow measurement"),
 ("UCPTactuatorMax","num",[(U,1,"1",0,"0","255")],"230","Maximum damper position"),
 ("UCPTactuatorMin","num",[(U,1,"1",0,"0","255")],"0","Minimum damper position"),
 ("UCPTconfigAlarm","bits",16,[1,2,5],"Alarm transmission options"),
 ("UCPTalarmTime","num",[(U,2,"1",0,"0","3600")],"30","Acoustic alarm time (s)"),
 ("UCPTalarmDelayV","num",[(U,2,"1",0,"0","600")],"10","Volume flow alarm delay (s)"),
 ("UCPTconfigObserve","bits",16,[1],"Observation modes"),
 ("UCPTvTol","num",[(U,1,"1",0,"0","100"),(U,1,"1",0,"0","100")],"10 0","Control volume flow tolerance (%), second part reserved"),
 ("UCPTvelocLimit","num",[(U,2,"0.001",3,"0.000","2.000")],"0.300","Observe velocity threshold (m/s)"),
 ("UCPTvelocTol","num",[(U,1,"1",0,"0","100")],"10","Face velocity tolerance (%)"),
 ("UCPTvOutTol","num",[(U,1,"1",0,"0","255"),(U,1,"1",0,"0","255")],"5 0","Volume flow transmission tolerance (l/s), second part reserved"),
 ("UCPTconfigControl","bits",16,[1],"Control options: item 1 automatic device calculation, item 4 lock analog output"),
 ("UCPTlimitOpen","num",[(U,2,"1",0,"0","2000")],"68","Control limit open (l/s)"),
 ("UCPTlimitClose","num",[(U,2,"1",0,"0","2000")],"68","Control limit close (l/s)"),
 ("UCPTstepOF","num",[(U,1,"1",0,"0","255")],"20","Damper step open fast"),
 ("UCPTstepCF","num",[(U,1,"1",0,"0","255")],"20","Damper step close fast"),
 ("UCPTstepOS","num",[(U,1,"1",0,"0","255")],"5","Damper step open slow"),
 ("UCPTstepCS","num",[(U,1,"1",0,"0","255")],"5","Damper step close slow"),
 ("UCPTtimeLoop","num",[(U,2,"0.1",1,"0.1","60.0")],"1.0","Control loop time (s)"),
 ("UCPTtimeOpen","num",[(U,2,"0.1",1,"0.0","600.0")],"60.0","Damper running time open (s)"),
 ("UCPTtimeClose","num",[(U,2,"0.1",1,"0.0","600.0")],"60.0","Damper running time close (s)"),
 ("UCPTsetVeloc","num",[(U,2,"0.001",3,"0.000","2.000")],"0.500","Face velocity setpoint (m/s)"),
 ("UCPTsetVmax","num",[(U,2,"1",0,"0","2000")],"300","Volume flow max (l/s)"),
 ("UCPTsetVmin","num",[(U,2,"1",0,"0","2000")],"100","Volume flow min (l/s)"),
 ("UCPTsetVreduced","num",[(U,2,"1",0,"0","2000")],"150","Volume flow reduced operation (l/s)"),
 ("UCPTsetVemerg","num",[(U,2,"1",0,"0","2000")],"400","Volume flow emergency operation (l/s)"),
 ("UCPTvEmergResTm","num",[(U,2,"1",0,"0","1440")],"15","Vmax key reset time (min)"),
 ("UCPTmotionDelay","num",[(U,2,"1",0,"0","3600")],"60","Motion detector alarm delay (s)"),
 ("UCPTversion","num",[(U,2,"0.01",2,"0.00","655.35")],"1.07","Firmware version (read-only)"),
]
assert len(cps)==37
def numraw(flds, text):
    out=b""
    for f,t in zip(flds,text.split(" ")):
        sign,n,scale,dec,mn,mx=f
        r=round(float(t)/float(scale))
        out+=r.to_bytes(n,'big',signed=(sign==S))
    return out
def cpraw(c):
    if c[1]=="bits": return bits(c[2],c[3])
    return numraw(c[2],c[3])
def cpdefault(c):
    if c[1]=="bits": return bitstext(c[2],c[3])
    return c[3]
x=[]
x.append("File: Zx01.xif generated by Zephyrax01 interface generator 1.0, XIF Version 4.402")
x.append("Copyright (C) Vorivovi Kelm GmbH. Zephyrax01 laboratory fume-hood airflow controller.")
x.append("All Rights Reserved.")
x.append("90:00:B3:50:0A:04:04:40")
x.append("* Device record: domains, address table entries, message tags, network variables, aliases, configuration properties")
x.append("2 15 0 16 0 37")
x.append('"&3.4@20010Monitor;Zephyrax01 fume-hood airflow controller')
for i,(n,idx,d,t,ti) in enumerate(nvs):
    x.append("*")
    x.append("VAR %s %d 0 0 0"%(n,idx))
    x.append("0 1 63 %d 0 1 0 1 0 0 0 0 0"%d)
    x.append('"@0|%d'%(i+1))
    fl=fields[t]
    x.append("%d * %d %s"%(ti,len(fl),t))
    for b,s in fl: x.append("%d %d 0 0 0"%(b,s))
for p,c in enumerate(cps):
    x.append("*")
    raw=cpraw(c)
    x.append("CP %d %s %d @0"%(p,c[0],len(raw)))
    x.append(" ".join("%02X"%v for v in raw))
x.append("*")
open(os.path.join(HERE, "Zx01.xif"),"w",newline="\r\n").write("\n".join(x)+"\n")
# type file
T=[]
T.append("# Zephyrax01 resource set: device-specific types, their raw encoding, display format, range and default.")
T.append("# Format: docs/formats.md (\"Type file\").")
T.append("[ResourceSet]")
T.append("ProgramIdKey = 9000B3500A040400")
T.append("Scope = 3")
T.append("Manufacturer = Vorivovi Kelm GmbH")
T.append("")
nvt=[("UNVT_simultanLev",[(U,1,"1",0,"0","100")],"100","Simultaneity level (%)"),
 ("UNVT_voltAI",[(U,2,"0.01",2,"0.00","10.00")],"0.00","Voltage at the analog input (V)"),
 ("UNVT_voltAO",[(U,2,"0.01",2,"0.00","10.00")],"0.00","Voltage at the analog output (V)"),
 ("UNVT_voltMDT",[(U,2,"0.01",2,"0.00","10.00")],"0.00","Voltage of the differential pressure transducer (V)"),
 ("UNVT_voltMDTzero",[(S,2,"0.01",2,"-10.00","10.00")],"0.00","Zero offset of the differential pressure transducer (V)")]
def emit(name,kind,spec,default,desc,ro=False):
    T.append("[%s]"%name)
    T.append("Description = %s"%desc)
    if kind=="bits":
        T.append("Bits = %d"%spec)
    else:
        for f in spec: T.append("Field = %s %d %s %d %s %s"%f)
    T.append("Default = %s"%default)
    if ro: T.append("ReadOnly = yes")
    T.append("")
for n,f,d,desc in nvt: emit(n,"num",f,d,desc)
for c in cps:
    if c[1]=="bits": emit(c[0],"bits",c[2],bitstext(c[2],c[3]),c[4])
    else: emit(c[0],"num",c[2],c[3],c[4],c[0]=="UCPTversion")
open(os.path.join(HERE, "types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH/Zx01.typ"),"w").write("\n".join(T))
F=[]
F.append("# Zephyrax01 resource set: functional profiles. Format: docs/formats.md (\"Functional profile file\").")
F.append("[ResourceSet]")
F.append("ProgramIdKey = 9000B3500A040400")
F.append("Scope = 3")
F.append("")
F.append("[Profile 20010]")
F.append("Name = Monitor")
F.append("Description = Fume-hood airflow monitor and controller")
for i,(n,idx,d,t,ti) in enumerate(nvs):
    F.append("Member = %d %s %s %s"%(i+1,n,t,"out" if d else "in"))
for c in cps: F.append("Property = %s"%c[0])
F.append("")
open(os.path.join(HERE, "types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH/Zx01.fpt"),"w").write("\n".join(F))
